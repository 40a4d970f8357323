#include "gui/QtOwnTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

namespace quorfw {

bool InstallQtOwnTexts(QCoreApplication& application, std::string_view languageCode)
{
    if (languageCode.empty() || languageCode == "en") {
        return false;
    }
    // Owned by the application, so it lives as long as the texts are shown.
    auto* translator = new QTranslator(&application);
    const QString name =
        QStringLiteral("qtbase_") + QString::fromUtf8(languageCode.data(), qsizetype(languageCode.size()));
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace quorfw
