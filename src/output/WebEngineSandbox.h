#pragma once
// Chromium refuses to run as root with its sandbox: when the program runs as
// root, the sandbox is turned off for our pages, as QTWEBENGINE_DISABLE_SANDBOX
// does. Must run before the first page is made.
void PrepareWebEngineSandbox();
