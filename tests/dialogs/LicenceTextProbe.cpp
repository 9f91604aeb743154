// Prints the text the agreement dialog shows, for tests that run this program
// from places with and without the share folder beside it.
#include "OxLicenceDlg.h"

#include <QApplication>
#include <QTextEdit>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    OxLicenceDlg dialog(nullptr);
    std::fputs(dialog.findChild<QTextEdit*>("textEdit")->toPlainText().toUtf8().constData(), stdout);
    return 0;
}
