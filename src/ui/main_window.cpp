#include "ui/main_window.h"

#include "core/i18n.h"
#include "core/settings_keys.h"
#include "ui/application_icon.h"
#include "ui/style.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSettings>

namespace vellora {

MainWindow::MainWindow(QSettings *settings, QWidget *parent)
    : QMainWindow(parent)
{
    // 1. Title, icon and sizes.
    setWindowTitle(PRODUCT_NAME);
    setWindowIcon(application_icon());
    setMinimumSize(980, 640);
    resize(1420, 840);

    // 2. Settings and the display language, before any text is set.
    if (!settings) {
        owned_settings_ = std::make_unique<QSettings>();
        settings = owned_settings_.get();
    }
    settings_ = settings;
    language_ = set_language(SettingsReader(*settings_).language());

    // 3. Members with their initial values.
    title_suffixes_ = DEFAULT_TITLE_SUFFIXES;
    genre_suggestions_ = DEFAULT_GENRE_SUGGESTIONS;
    tag_columns_ = default_tag_columns();
    bulk_tag_keys_ = DEFAULT_BULK_TAG_KEYS;

    setCentralWidget(new QWidget(this));

    // 10. Restore the saved state.
    _restore_state();
}

MainWindow::~MainWindow() = default;

void MainWindow::_restore_state()
{
    const SettingsReader stored(*settings_);

    if (const QByteArray geometry = stored.window_geometry(); !geometry.isEmpty())
        restoreGeometry(geometry);

    apply_theme(stored.theme(), false, false);
    apply_visualizer_mode(stored.visualizer_mode(), false, false);

    filename_pattern_ = stored.filename_pattern();
    title_suffixes_ = stored.title_suffixes();
    title_suffix_insert_space_ = stored.title_suffix_insert_space();
    genre_suggestions_ = stored.genre_suggestions();
    tag_columns_ = stored.tag_columns();
    bulk_tag_keys_ = stored.bulk_tag_keys(tag_columns_);
}

void MainWindow::apply_theme(const QString &theme, bool persist, bool /*announce*/)
{
    theme_ = normalize_theme(theme);
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        install_application_style_sheet(*app, theme_);
    if (persist)
        settings_->setValue(QString::fromLatin1(key::THEME), theme_);
}

void MainWindow::apply_visualizer_mode(const QString &mode, bool persist, bool /*announce*/)
{
    visualizer_mode_ = normalize_visualizer_mode(mode);
    if (persist)
        settings_->setValue(QString::fromLatin1(key::SEEK_VISUALIZER), visualizer_mode_);
}

void MainWindow::_sync_settings()
{
    settings_->sync();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    settings_->setValue(QString::fromLatin1(key::WINDOW_GEOMETRY), saveGeometry());
    QMainWindow::closeEvent(event);
}

} // namespace vellora
