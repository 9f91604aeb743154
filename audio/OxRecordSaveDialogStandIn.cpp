// Stands in for the controller's typed save dialog until the project file
// flows bring the real one: delete this file then. A plain save dialog that
// adds the type's suffix to a name without one.
#include "OxQmlController.h"

#include <QFileDialog>
#include <QFileInfo>

QString OxQmlController::getAudioSaveFile(QWidget* parent, const QString& caption, const QString& dir,
                                          const QString& type)
{
    QString name = QFileDialog::getSaveFileName(parent, caption, dir, QString(), nullptr,
                                                QFileDialog::DontConfirmOverwrite);
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + (type == QLatin1String("aac") ? QStringLiteral("m4a") : type);
    return name;
}
