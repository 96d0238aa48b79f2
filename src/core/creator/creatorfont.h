#pragma once
// The font of Tessorin's windows: Trebuchet MS 7.8 pt where installed, else
// a sans-serif of similar width.

#include <QFont>

QFont creatorFont();
