#pragma once

#include "core/tag_schema.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <vector>

class QSettings;

namespace vellora {

inline const QString PRODUCT_NAME = QStringLiteral("Vellora");

// The application's one window: it owns the settings object and every collaborator, and is built
// in a fixed order in which each step relies on the ones before it.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Uses the given settings object, or the default settings store when none is given.
    explicit MainWindow(QSettings *settings = nullptr, QWidget *parent = nullptr);
    ~MainWindow() override;

    QSettings &settings() const { return *settings_; }
    const QString &language() const { return language_; }
    const QString &theme() const { return theme_; }
    const QString &visualizer_mode() const { return visualizer_mode_; }
    const QString &filename_pattern() const { return filename_pattern_; }
    const QStringList &title_suffixes() const { return title_suffixes_; }
    bool title_suffix_insert_space() const { return title_suffix_insert_space_; }
    const QStringList &genre_suggestions() const { return genre_suggestions_; }
    const std::vector<TagColumn> &tag_columns() const { return tag_columns_; }
    const QStringList &bulk_tag_keys() const { return bulk_tag_keys_; }

    void apply_theme(const QString &theme, bool persist = true, bool announce = true);
    void apply_visualizer_mode(const QString &mode, bool persist = true, bool announce = true);

    // Writes the settings store to permanent storage at once.
    void _sync_settings();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void _restore_state();

    std::unique_ptr<QSettings> owned_settings_;
    QSettings *settings_ = nullptr;
    QString language_;
    QString theme_ = QStringLiteral("dark");
    QString visualizer_mode_ = QStringLiteral("waveform");
    QString filename_pattern_ = QStringLiteral("off");
    QStringList title_suffixes_;
    bool title_suffix_insert_space_ = false;
    QStringList genre_suggestions_;
    std::vector<TagColumn> tag_columns_;
    QStringList bulk_tag_keys_;
};

} // namespace vellora
