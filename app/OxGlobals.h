// The program's process-wide name constants, in one place that every
// library can link without pulling in the window or the controller. The
// strings are built before main runs.
#pragma once

#include <QString>

// The application's display name: title of message boxes and dialogs,
// the window title, and the name inserted into texts.
extern const QString g_applicationName;
// The Qt application name, which with the organisation name decides where
// the settings live.
extern const QString g_appDomainName;
// The preferences dialog's name in texts.
extern const QString g_optionsDialogName;
// The program's own version.
extern const QString g_thisVersion;

// First items of a project file: the versioned marker, and the markers of
// old MP3 and AAC projects that are still read.
extern const char Framelace_proj_check_ver_string[];
extern const char Framelace_proj_check_mp3_string[];
extern const char Framelace_proj_check_aac_string[];
