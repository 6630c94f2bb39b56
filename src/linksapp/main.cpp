/*
 * Starts the links program with LinksApp as its wxWidgets application.
 */
#include "LinksApp.h"

wxIMPLEMENT_APP(LinksApp);
