#pragma once
// Dialog answers given in advance, so that tests drive the real window without blocking.

#include "ui/dialogs.h"

#include <QQueue>

namespace vellora::test {

class ScriptedDialogs : public Dialogs
{
public:
    QQueue<std::optional<QString>> texts;
    QQueue<QStringList> open_files;
    QQueue<bool> answers;
    QStringList notices; // "title: text" of every box shown

    std::optional<QString> ask_text(QWidget *, const QString &, const QString &, const QString &) override
    {
        return texts.isEmpty() ? std::nullopt : texts.dequeue();
    }
    QStringList ask_open_files(QWidget *, const QString &, const QString &) override
    {
        return open_files.isEmpty() ? QStringList() : open_files.dequeue();
    }
    QString ask_open_file(QWidget *, const QString &, const QString &) override
    {
        return open_files.isEmpty() ? QString() : open_files.dequeue().value(0);
    }
    QString ask_directory(QWidget *, const QString &) override
    {
        return open_files.isEmpty() ? QString() : open_files.dequeue().value(0);
    }
    bool ask_yes_no(QWidget *, const QString &title, const QString &text) override
    {
        notices << title + QStringLiteral(": ") + text;
        return !answers.isEmpty() && answers.dequeue();
    }
    void inform(QWidget *, const QString &title, const QString &text) override { notices << title + QStringLiteral(": ") + text; }
    void warn(QWidget *, const QString &title, const QString &text) override { notices << title + QStringLiteral(": ") + text; }
    void critical(QWidget *, const QString &title, const QString &text) override { notices << title + QStringLiteral(": ") + text; }
};

} // namespace vellora::test
