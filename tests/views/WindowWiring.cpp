/*
 * Routes the controller's signals straight to the form, the frame view and the map, while a
 * position change passes through one lambda that hands the same whole frame to each. Call it once
 * per pair, as a second call would double every connection.
 */
#include "WindowWiring.h"

#include "OxFrameEditForm.h"
#include "OxFrameMapView.h"
#include "OxFrameRulerView.h"
#include "OxFrameWidget.h"
#include "OxQmlController.h"
#include "ui_OxFrameEditForm.h"

#include <cmath>

void ConnectLikeTheWindow(OxQmlController* controller, OxFrameEditForm* form)
{
    Ui::FrameEditForm* ui = form->ui;
    QObject::connect(controller, &OxQmlController::TrackInfoUpdated, form, &OxFrameEditForm::TrackInfoUpdated);
    QObject::connect(controller, &OxQmlController::calcViews, form, &OxFrameEditForm::CalcViews);
    QObject::connect(controller, &OxQmlController::updateWidget, ui->widgetMP3Frames, &OxFrameWidget::CalcViews);
    // QWidget::update is overloaded, so QOverload<> picks the version without arguments.
    QObject::connect(controller, &OxQmlController::updateWidget, ui->widgetFrameMap,
                     QOverload<>::of(&QWidget::update));
    QObject::connect(controller, &OxQmlController::playPositionChangedViewUpdate, form,
                     &OxFrameEditForm::PlayPositionChanged_triggered);
    QObject::connect(controller, &OxQmlController::selectionChanged, form, &OxFrameEditForm::SelectionChanged);
    // With form as the context object, Qt drops this connection when the form is destroyed.
    QObject::connect(controller, &OxQmlController::scrollFrameChanged, form, [ui, form](double position) {
        // Drops the fraction, so 766.9 gives frame 766.
        const qlonglong f = qlonglong(std::trunc(position));
        form->ScrollValueChanged(f);
        ui->widgetFrameMap->ScrollValueChanged(f);
        ui->widgetMP3Frames->ScrollValueChanged(f);
        ui->widgetMP3CaretRuler->update();
    });
}
