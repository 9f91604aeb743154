/*
 * Stores a new pointer before running the hook, so overrides and slots read the new one.
 */
#include "OxDocumentView.h"

OxDocumentView::OxDocumentView(QWidget* parent)
    : QWidget(parent)
{
}

void OxDocumentView::setModel(OxQmlModel* model)
{
    if (model == m_model)
        return;
    m_model = model;
    ModelSet();
    emit modelChanged(model);
}

void OxDocumentView::setController(OxQmlController* controller)
{
    if (controller == m_controller)
        return;
    // Kept so that the hook can still reach the controller being replaced.
    OxQmlController* previous = m_controller;
    m_controller = controller;
    ControllerSet(previous);
    emit controllerChanged(controller);
}
