#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace vellora {

// The questions and notices the window puts to the user. The default asks with Qt's standard
// dialogs; tests install a scripted one to drive the real window without blocking.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    virtual std::optional<QString> ask_text(QWidget *parent, const QString &title, const QString &label,
                                            const QString &text);
    virtual QStringList ask_open_files(QWidget *parent, const QString &title, const QString &filter);
    virtual QString ask_open_file(QWidget *parent, const QString &title, const QString &filter);
    virtual QString ask_directory(QWidget *parent, const QString &title);
    // The chosen file name and the selected filter; an empty name when cancelled.
    virtual std::pair<QString, QString> ask_save_file(QWidget *parent, const QString &title, const QString &proposal,
                                                      const QString &filter);
    virtual bool ask_yes_no(QWidget *parent, const QString &title, const QString &text);
    virtual void inform(QWidget *parent, const QString &title, const QString &text);
    virtual void warn(QWidget *parent, const QString &title, const QString &text);
    virtual void critical(QWidget *parent, const QString &title, const QString &text);
};

} // namespace vellora
