// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/ProgramSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>

namespace ostravel {

bool InstallTranslations(QCoreApplication& app, const QLocale& locale) {
    QLocale::setDefault(locale);
    // Qt's own texts, from the system's Qt translations; the Windows program
    // has Qt's built in, beside its own.
    auto* qt = new QTranslator(&app);
    if (qt->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    auto* own = new QTranslator(&app);
    if (own->load(locale, QStringLiteral("ostravel"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
        QCoreApplication::installTranslator(own);
        return true;
    }
    delete own;
    return false;
}

QString ProgramSettingsFile() {
#ifdef _WIN32
    // An INI file in the program's folder of the user's roaming application
    // data (%APPDATA%\Ostravel), where Qt keeps a program's INI settings on
    // Windows: one file the user can read, copy or delete, never the registry.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(data).filePath(QStringLiteral("ostravel.ini"));
#else
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("ostravel/ostravel.conf"));
#endif
}

}  // namespace ostravel
