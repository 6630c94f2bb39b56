/*
 * Lets wxWidgets create and run the ClientApp application object.
 */
#include <wx/app.h>

#include "ClientApp.h"

wxIMPLEMENT_APP(ClientApp);
