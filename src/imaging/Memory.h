#pragma once
// Process-wide memory setting for picture work.

namespace imaging {

// Keeps freed picture buffers (up to 32 MB each) inside the process for the
// next picture instead of handing them back to the system at once. Dragging a
// handle renders pictures of the same sizes over and over, and fresh pages
// from the system can cost more than the pixel work itself. Call once at
// start-up, before other threads run; does nothing on C libraries other than
// glibc.
void KeepFreedPictureMemory();

// Hands the freed memory kept so far back to the system. Called when a
// project or template is closed or replaced, so that what was kept for the
// pictures of the old one does not stay with the process.
void ReleaseFreedPictureMemory();

} // namespace imaging
