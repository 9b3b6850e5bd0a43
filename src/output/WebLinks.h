#pragma once
// The maker's web pages, opened with the desktop's browser. The addresses are
// endpoint settings (documents/Endpoints.h).

#include <QString>

// Opens the address stored under key. An address that is not set or is no
// http or https address, or that the desktop cannot open, is told to the
// user; false then.
bool OpenEndpointAddress(const QString& key);

// The menu's "Home Page...": HomePageAddress.
void OpenHomePage();
