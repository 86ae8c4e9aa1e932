#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Puts the process under a numeric locale whose decimal mark is ",", as some
// hosts do. Machines without a compiled German locale get one built into the
// test's folder. Returns false when no such locale can be had.
inline bool UseCommaNumericLocale()
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr) return true;
    const std::filesystem::path dir = std::filesystem::current_path() / "comma_locale";
    if (!std::filesystem::exists(dir / "de_DE.UTF-8"))
    {
        // ctest may run several of these processes at once: build aside, then rename.
        std::filesystem::create_directories(dir);
        const std::filesystem::path aside = dir / ("build-" + std::to_string(getpid()));
        const std::string command = "localedef -i de_DE -f UTF-8 '" + aside.string() + "' >/dev/null 2>&1";
        (void)std::system(command.c_str());
        std::error_code ec;
        std::filesystem::rename(aside, dir / "de_DE.UTF-8", ec);
        std::filesystem::remove_all(aside, ec);
    }
    setenv("LOCPATH", dir.c_str(), 1);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) return false;
    return std::localeconv()->decimal_point[0] == ',';
}
