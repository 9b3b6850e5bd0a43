#pragma once
// Font families named by layer records come from Windows machines. Where such
// a family is not installed here, a metric-compatible family stands in for it,
// so a text keeps its size and line breaks.

#include <QString>

// The stand-in family for name ("Arial" -> "Liberation Sans", "Times New
// Roman" -> "Liberation Serif", "Courier New" -> "Liberation Mono"; letter case
// ignored), or an empty text when name has none.
QString FontAlias(const QString& name);

// The installed family to draw name with: the installed spelling of name
// itself, else its stand-in when that is installed, else an empty text (the
// font is missing).
QString ResolveFontFamily(const QString& name);
