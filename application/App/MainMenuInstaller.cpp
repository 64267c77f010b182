/*
 * Does nothing, so calling it repeatedly or at any time has no effect.
 */
#include "App/MainMenuInstaller.h"

void MainMenuInstaller::installIfNeeded() {}
