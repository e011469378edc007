#pragma once

#include <QObject>

class QComboBox;

namespace vellora {

// Paints a combo box's current text elided ("…") when the box is narrower than the text, instead
// of cutting it off at the arrow, and its arrow inside the box's own border. The list that drops
// down still shows every entry in full.
class ComboTextElider : public QObject
{
    Q_OBJECT

public:
    // Installs one on the combo box; it lives as long as the box.
    static void install(QComboBox *combo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace vellora
