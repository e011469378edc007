#pragma once

class QAbstractItemView;

namespace vellora {

// Writes the text of a cell editor still open in `view` into the model and closes the editor, at
// once, as the delegate does when the editor loses the focus; no event loop runs for it. Nothing
// happens when no cell is being edited.
void commit_open_editor(QAbstractItemView &view);

} // namespace vellora
