// The main window's wiring of the controller to the editing form and its
// views, for the tests and the benchmark that build the form without the
// window.
#pragma once

class OxFrameEditForm;
class OxQmlController;

// Connects the controller's signals to the form and its views as the main
// window does, its position fan-out included.
void ConnectLikeTheWindow(OxQmlController* controller, OxFrameEditForm* form);
