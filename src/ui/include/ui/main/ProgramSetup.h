// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

namespace ostravel {

// The desktop program's texts in the user's language: its own translation
// (built in) and Qt's (its dialogs' buttons, the key names), both for
// locale, installed into app. English needs neither. Returns whether the
// program's own translation for the language was found.
bool InstallTranslations(QCoreApplication& app, const QLocale& locale);

// The program's own settings file: ostravel/ostravel.conf in the user's
// configuration folder (~/.config); on Windows ostravel.ini in
// %APPDATA%\Ostravel.
QString ProgramSettingsFile();

}  // namespace ostravel
