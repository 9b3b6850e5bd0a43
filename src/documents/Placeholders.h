#pragma once
// The small stand-in pictures of the libraries: "corrupted" (the picture
// cannot be read), "maskcorrupted" (the picture reads but its side file is
// refused) and "notfound" (the picture is missing). Each is 80 x 80 and
// opaque. Safe to call from any thread.

#include "imaging/Image.h"

// The placeholder of that name; an unknown name gives an empty bitmap.
imaging::Bitmap PlaceholderPicture(const char* name);
