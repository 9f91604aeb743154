// OxDocumentView: a widget that shows the document: it holds the document
// model and the controller as the Qt properties model and controller,
// neither owned, each signalled when it changes. The editing form and its
// views derive from it; a view that must follow a new model or controller
// overrides ModelSet or ControllerSet, which run before the signal.
#pragma once

#include <QWidget>

class OxQmlController;
class OxQmlModel;

class OxDocumentView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(OxQmlModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(OxQmlController* controller READ controller WRITE setController NOTIFY controllerChanged)

public:
    explicit OxDocumentView(QWidget* parent = nullptr);

    OxQmlModel* model() const { return m_model; }
    // Nothing when the model is the one held.
    void setModel(OxQmlModel* model);
    OxQmlController* controller() const { return m_controller; }
    // Nothing when the controller is the one held.
    void setController(OxQmlController* controller);

signals:
    void modelChanged(OxQmlModel* model);
    void controllerChanged(OxQmlController* controller);

protected:
    virtual void ModelSet() {}
    virtual void ControllerSet(OxQmlController* previous) { Q_UNUSED(previous); }

    OxQmlModel* m_model = nullptr;
    OxQmlController* m_controller = nullptr;
};
