// The tag workflow's and the artwork's commands wired to the window's actions, buttons, artwork
// view and table header.
#include "core/i18n.h"
#include "ui/table/column_reorder_header.h"
#include "ui/tagging/artwork_actions.h"
#include "ui/tagging/artwork_drop_label.h"
#include "ui/tagging/tag_workflow.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace vellora {

using namespace Qt::StringLiterals;

// Each tag and artwork command is connected to its menu action and, where one exists, to its
// button, so both run the same slot. Dropping an image on the artwork view embeds it. Calling this
// twice would connect everything twice and run each command twice per click.
void MainWindow::_connect_tag_workflow()
{
    const Actions &a = actions_;
    connect(a.auto_number, &QAction::triggered, tag_workflow_, &TagWorkflow::auto_number_tracks);
    connect(auto_number_button_, &QPushButton::clicked, tag_workflow_, &TagWorkflow::auto_number_tracks);
    connect(a.title_suffix, &QAction::triggered, tag_workflow_, &TagWorkflow::append_title_suffix);
    connect(title_suffix_button_, &QPushButton::clicked, tag_workflow_, &TagWorkflow::append_title_suffix);
    connect(bulk_edit_button_, &QPushButton::clicked, tag_workflow_, &TagWorkflow::open_bulk_edit_dialog);
    connect(a.embed_artwork, &QAction::triggered, artwork_, &ArtworkActions::set_selected_artwork);
    connect(a.remove_artwork, &QAction::triggered, artwork_, &ArtworkActions::remove_selected_artwork);
    connect(remove_artwork_button_, &QPushButton::clicked, artwork_,
            &ArtworkActions::remove_selected_artwork);
    connect(artwork_label_, &ArtworkDropLabel::imageDropped, artwork_,
            &ArtworkActions::embed_dropped_artwork);
    connect(a.title_suffix_settings, &QAction::triggered, tag_workflow_,
            &TagWorkflow::configure_title_suffixes);
    connect(a.genre_settings, &QAction::triggered, tag_workflow_, &TagWorkflow::configure_genre_suggestions);
    connect(a.tag_settings, &QAction::triggered, tag_workflow_, &TagWorkflow::configure_tag_columns);
    // With CustomContextMenu the header emits customContextMenuRequested instead of showing a menu
    // of its own.
    header_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header_, &QWidget::customContextMenuRequested, this, &MainWindow::_show_header_menu);
}

// A new menu is built on each request; WA_DeleteOnClose deletes it once it closes, so repeated
// right-clicks do not pile up menus under the header. `position` is in header coordinates and is
// mapped to global for popup. The tag-settings entry reuses the shared action from actions_.
void MainWindow::_show_header_menu(const QPoint &position)
{
    auto *menu = new QMenu(header_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(actions_.tag_settings);
    connect(menu->addAction(vellora::tr("Fit All Columns", "全列幅を調整")), &QAction::triggered, this,
            &MainWindow::fit_all_columns_to_contents);
    menu->popup(header_->mapToGlobal(position));
}

} // namespace vellora
