/*
 * Defines the names and project file markers; including the header first gives these constants
 * external linkage, which const objects at namespace scope otherwise lack.
 */
#include "OxGlobals.h"

const QString g_applicationName = QStringLiteral("Framelace");
const QString g_appDomainName = QStringLiteral("Framelace");
const QString g_optionsDialogName = QStringLiteral("Preferences");
const QString g_thisVersion = QStringLiteral("3.2.5.137");

const char Framelace_proj_check_ver_string[] = "Framelace.ver.flxproj";
const char Framelace_proj_check_mp3_string[] = "Framelace.flxproj";
const char Framelace_proj_check_aac_string[] = "Cutlace.flxproj";
