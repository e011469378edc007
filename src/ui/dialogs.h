#pragma once

#include "core/tag_schema.h"
#include "core/track.h"

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace vellora {

// What the bulk-edit dialog is opened with.
struct BulkEditRequest
{
    std::vector<TagColumn> columns;
    QStringList bulk_keys;
    QStringList genre_suggestions;
    int selected_count = 0;
    int total_count = 0;
};

// The accepted bulk edit: the checked fields with their values, in the dialog's order, and the
// artwork choice.
struct BulkEditResult
{
    std::vector<std::pair<QString, QVariant>> values;
    bool artwork_requested = false;
    QString artwork_path;
};

struct AutoNumberResult
{
    int disc_number = 1;
    int first_track_number = 1;
};

struct TitleSuffixResult
{
    QString suffix;
    bool insert_space = false;
};

struct TagColumnSettingsResult
{
    std::vector<TagColumn> columns;
    QStringList bulk_keys;
};

// The questions and notices the window puts to the user. The default asks with Qt's standard
// dialogs; tests install a scripted one to drive the real window without blocking. File dialogs
// open in `folder` when it is given.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    virtual std::optional<QString> ask_text(QWidget *parent, const QString &title, const QString &label,
                                            const QString &text);
    virtual QStringList ask_open_files(QWidget *parent, const QString &title, const QString &filter,
                                       const QString &folder = {});
    virtual QString ask_open_file(QWidget *parent, const QString &title, const QString &filter,
                                  const QString &folder = {});
    virtual QString ask_directory(QWidget *parent, const QString &title, const QString &folder = {});
    // The chosen file name and the selected filter; an empty name when cancelled. `proposal` may
    // be a bare name or a path.
    virtual std::pair<QString, QString> ask_save_file(QWidget *parent, const QString &title,
                                                      const QString &proposal, const QString &filter);
    virtual bool ask_yes_no(QWidget *parent, const QString &title, const QString &text);
    // An information box with the given buttons, in order, and a standard Cancel button. The index
    // of the button chosen; -1 for Cancel or a box closed otherwise.
    using Choice = std::pair<QString, QMessageBox::ButtonRole>;
    virtual int ask_choice(QWidget *parent, const QString &title, const QString &text,
                           const QList<Choice> &choices);
    virtual void inform(QWidget *parent, const QString &title, const QString &text);
    virtual void warn(QWidget *parent, const QString &title, const QString &text);
    virtual void critical(QWidget *parent, const QString &title, const QString &text);

    // The tag-workflow dialogs; nothing when cancelled. The dialogs ask their own follow-up
    // questions (prompts, warnings, file choices) through this object.
    // `select_all` selects every track in the window and returns the new selected count.
    virtual std::optional<BulkEditResult> ask_bulk_edit(QWidget *parent, const BulkEditRequest &request,
                                                        const std::function<int()> &select_all);
    virtual std::optional<AutoNumberResult> ask_auto_number(QWidget *parent);
    virtual std::optional<TitleSuffixResult> ask_title_suffix(QWidget *parent, int track_count,
                                                              const QStringList &suffixes, bool insert_space);
    virtual std::optional<QStringList> ask_title_suffixes(QWidget *parent, const QStringList &suffixes);
    virtual std::optional<QStringList> ask_genre_suggestions(QWidget *parent, const QStringList &genres);
    virtual std::optional<TagColumnSettingsResult>
    ask_tag_columns(QWidget *parent, const std::vector<TagColumn> &columns, const QStringList &bulk_keys);

    // The plain lyrics editor: the text as typed when applied, nothing when cancelled.
    virtual std::optional<QString> ask_lyrics(QWidget *parent, const QString &title, const QString &lyrics);
    // The synchronised lyrics editor of the track, modal; true when it saved the sidecar.
    virtual bool ask_synced_lyrics(QWidget *parent, const TrackPtr &track);
};

} // namespace vellora
