#pragma once

class QWidget;

namespace kw {

/// A hook for the start-up benchmark (bench/startup.cpp), hidden from users: with the environment
/// variable KENNWERK_QUIT_AFTER_SHOW=1 the program quits, exit code 0, as soon as the window has
/// painted for the first time, so that a run measures start-up to the first picture. Without it,
/// nothing happens.
void QuitAfterFirstPaintWhenAsked(QWidget &window);

} // namespace kw
