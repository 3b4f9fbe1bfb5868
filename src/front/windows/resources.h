// Resource identifiers shared by the resource script and the window.
#pragma once

#define ZARVIK_ICON 1
#define ZARVIK_PICTURE 2
