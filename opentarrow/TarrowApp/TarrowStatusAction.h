#pragma once

// What choosing an item of the status menu asks the application to do.
enum class TarrowStatusAction {
    showTarrow,
    showSettings,
    toggleKeepOpen,
    switchToModule,
    quit,
};
