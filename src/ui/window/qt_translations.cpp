/*
 * Loads Qt's own qtbase translation for a language, first removing any translator this function
 * installed earlier, so that at most one is active. It returns true only when a catalogue loaded.
 * English installs none.
 */
#include "ui/window/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace vellora {

bool install_qt_translations(const QString &language)
{
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (language == u"en")
        return false;
    // Where Qt keeps them on this system; beside the program where it is deployed on its own.
    const QString folders[] = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                               QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    auto translator = std::make_unique<QTranslator>();
    // The folders are tried in order, and the first one that loads wins.
    for (const QString &folder : folders) {
        if (translator->load(QStringLiteral("qtbase_") + language, folder)) {
            QCoreApplication::installTranslator(translator.get());
            installed = std::move(translator);
            return true;
        }
    }
    return false;
}

} // namespace vellora
