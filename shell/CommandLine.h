#pragma once
// The program takes no arguments, and nothing given on its command line
// changes what its layout stores: of the options Qt reads for itself, only
// those that say where the program runs are passed on (-platform and
// -display, with their values); every other one (-qwindowtitle, -title,
// -qwindowgeometry, -geometry, -qwindowicon, -icon, -style, -stylesheet,
// -reverse, -font ...) and every other word is dropped before Qt sees them.

// Keeps argv[0] and the options above in `argv`, in their order, and sets
// `argc` to what is left; returns `argc` for an initialiser list.
int& KeepWhereToRun(int& argc, char** argv);
