#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QDialog;

namespace vellora {

class MainWindow;
class SettingsReader;

// Names and tags from each other by the user's own patterns: "Tags from File Name…" fills fields
// from file names as one edit, "Custom Pattern…" chooses the pattern saves rename files by, and
// its "Rename Now" renames files at once as an undoable edit.
class NamePatternWorkflow : public QObject
{
    Q_OBJECT

public:
    explicit NamePatternWorkflow(MainWindow &window);

    // The command for the Edit menu and the Tags menu, and the file-name group's checkable entry
    // (its data is the custom pattern value).
    QAction *tags_from_name_action() const { return tags_from_name_action_; }
    QAction *custom_pattern_action() const { return custom_pattern_action_; }

    void restore(const SettingsReader &stored);
    void retranslate();

    // The stored custom pattern (empty when none was chosen yet).
    const QString &custom_pattern() const { return custom_pattern_; }
    const QString &last_tags_from_name_pattern() const { return last_tags_pattern_; }

    void open_tags_from_name();
    void open_custom_pattern();
    // Renames the rows' files by the pattern at once, all or nothing, as one undoable edit.
    // Shows what happened; returns whether the files were renamed.
    bool rename_rows_now(const QList<int> &rows, const QString &pattern);

    // Shows a dialog modally and returns its result (QDialog::exec by default; tests drive it).
    std::function<int(QDialog &)> run_dialog;

private:
    void _custom_pattern_triggered();

    MainWindow &window_;
    QAction *tags_from_name_action_;
    QAction *custom_pattern_action_;
    QString custom_pattern_;
    QString last_tags_pattern_;
    QString previous_pattern_value_; // the file-name group's value before Custom Pattern… was chosen
};

} // namespace vellora
