#pragma once
// Dialog answers given in advance, so that tests drive the real window without blocking.

#include "ui/dialogs.h"
#include "ui/lyrics/synced_lyrics_editor.h"

#include <QQueue>

#include <tuple>
#include <vector>

namespace vellora::test {

class ScriptedDialogs : public Dialogs
{
public:
    QQueue<std::optional<QString>> texts;
    QQueue<QStringList> open_files;
    QQueue<bool> answers;
    QQueue<int> choices;              // indexes of ask_choice's buttons; -1 is Cancel
    QStringList notices;              // "title: text" of every box shown
    std::function<void()> on_notice;  // called as each box is shown, before it is answered
    QStringList folders;              // the start folder of every file dialog, in order
    QList<QStringList> choice_labels; // the buttons every ask_choice offered (Cancel not listed)

    // The tag-workflow dialogs: answers in order (nothing left means Cancel) and what each was
    // opened with.
    QQueue<std::optional<BulkEditResult>> bulk_edits;
    bool press_select_all = false; // press "Select All Tracks" before answering
    std::vector<BulkEditRequest> bulk_edit_requests;
    std::vector<int> select_all_counts;
    QQueue<std::optional<AutoNumberResult>> auto_numbers;
    QQueue<std::optional<TitleSuffixResult>> title_suffixes;
    std::vector<std::tuple<int, QStringList, bool>> title_suffix_requests;
    QQueue<std::optional<QStringList>> lists; // title-suffix and genre list dialogs
    std::vector<QStringList> list_requests;
    QQueue<std::optional<TagColumnSettingsResult>> tag_column_answers;
    std::vector<std::pair<std::vector<TagColumn>, QStringList>> tag_column_requests;
    // The plain lyrics editor: answers in order (nothing left means Cancel) and the title and
    // text each was opened with.
    QQueue<std::optional<QString>> lyrics_answers;
    std::vector<std::pair<QString, QString>> lyrics_requests;
    // The synchronised lyrics editor is the real one; the script acts on it while it is open
    // (nothing set means Cancel).
    std::function<void(SyncedLyricsEditor &)> synced_lyrics_script;
    std::vector<TrackPtr> synced_lyrics_requests;

    std::optional<QString> ask_text(QWidget *, const QString &, const QString &, const QString &) override
    {
        return texts.isEmpty() ? std::nullopt : texts.dequeue();
    }
    QStringList ask_open_files(QWidget *, const QString &, const QString &, const QString &folder) override
    {
        folders << folder;
        return open_files.isEmpty() ? QStringList() : open_files.dequeue();
    }
    QString ask_open_file(QWidget *, const QString &, const QString &, const QString &folder) override
    {
        folders << folder;
        return open_files.isEmpty() ? QString() : open_files.dequeue().value(0);
    }
    QString ask_directory(QWidget *, const QString &, const QString &folder) override
    {
        folders << folder;
        return open_files.isEmpty() ? QString() : open_files.dequeue().value(0);
    }
    std::pair<QString, QString> ask_save_file(QWidget *, const QString &, const QString &proposal,
                                              const QString &filter) override
    {
        folders << proposal;
        return {open_files.isEmpty() ? QString() : open_files.dequeue().value(0),
                filter.section(QStringLiteral(";;"), 0, 0)};
    }
    bool ask_yes_no(QWidget *, const QString &title, const QString &text) override
    {
        notices << title + QStringLiteral(": ") + text;
        return !answers.isEmpty() && answers.dequeue();
    }
    int ask_choice(QWidget *, const QString &title, const QString &text,
                   const QList<Choice> &offered) override
    {
        notices << title + QStringLiteral(": ") + text;
        QStringList labels;
        for (const Choice &choice : offered)
            labels << choice.first;
        choice_labels << labels;
        return choices.isEmpty() ? -1 : choices.dequeue();
    }
    void inform(QWidget *, const QString &title, const QString &text) override
    {
        notices << title + QStringLiteral(": ") + text;
        if (on_notice)
            on_notice();
    }
    void warn(QWidget *, const QString &title, const QString &text) override
    {
        notices << title + QStringLiteral(": ") + text;
        if (on_notice)
            on_notice();
    }
    void critical(QWidget *, const QString &title, const QString &text) override
    {
        notices << title + QStringLiteral(": ") + text;
        if (on_notice)
            on_notice();
    }
    std::optional<BulkEditResult> ask_bulk_edit(QWidget *, const BulkEditRequest &request,
                                                const std::function<int()> &select_all) override
    {
        bulk_edit_requests.push_back(request);
        if (press_select_all)
            select_all_counts.push_back(select_all());
        return bulk_edits.isEmpty() ? std::nullopt : bulk_edits.dequeue();
    }
    std::optional<AutoNumberResult> ask_auto_number(QWidget *) override
    {
        return auto_numbers.isEmpty() ? std::nullopt : auto_numbers.dequeue();
    }
    std::optional<TitleSuffixResult> ask_title_suffix(QWidget *, int count, const QStringList &suffixes,
                                                      bool insert_space) override
    {
        title_suffix_requests.emplace_back(count, suffixes, insert_space);
        return title_suffixes.isEmpty() ? std::nullopt : title_suffixes.dequeue();
    }
    std::optional<QStringList> ask_title_suffixes(QWidget *, const QStringList &suffixes) override
    {
        list_requests.push_back(suffixes);
        return lists.isEmpty() ? std::nullopt : lists.dequeue();
    }
    std::optional<QStringList> ask_genre_suggestions(QWidget *, const QStringList &genres) override
    {
        list_requests.push_back(genres);
        return lists.isEmpty() ? std::nullopt : lists.dequeue();
    }
    std::optional<TagColumnSettingsResult> ask_tag_columns(QWidget *, const std::vector<TagColumn> &columns,
                                                           const QStringList &bulk_keys) override
    {
        tag_column_requests.emplace_back(columns, bulk_keys);
        return tag_column_answers.isEmpty() ? std::nullopt : tag_column_answers.dequeue();
    }
    std::optional<QString> ask_lyrics(QWidget *, const QString &title, const QString &lyrics) override
    {
        lyrics_requests.emplace_back(title, lyrics);
        return lyrics_answers.isEmpty() ? std::nullopt : lyrics_answers.dequeue();
    }
    bool ask_synced_lyrics(QWidget *parent, const TrackPtr &track) override
    {
        synced_lyrics_requests.push_back(track);
        SyncedLyricsEditor editor(track, *this, parent);
        if (synced_lyrics_script)
            synced_lyrics_script(editor);
        else
            editor.reject();
        return editor.result() == QDialog::Accepted;
    }
};

} // namespace vellora::test
