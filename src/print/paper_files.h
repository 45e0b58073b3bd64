#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vellora {

// $XDG_CONFIG_HOME/Tarnwick/Vellora (default ~/.config/Tarnwick/Vellora).
[[nodiscard]] std::filesystem::path applicationDataFolder();
// The "data" folder under it, home of "data.EDB", "data2.EDB" and "update.EDB".
[[nodiscard]] std::filesystem::path userDataFolder();

// The paper database that comes with the program: the installed copy next to the
// executable's share folder, else the one built in the build tree. Empty when neither exists.
[[nodiscard]] std::filesystem::path shippedPaperDatabase();

// The first start copies the shipped paper database into the data folder; later starts
// find it there and leave it alone. Returns the path of the user's copy.
[[nodiscard]] std::filesystem::path ensurePaperDatabase(const std::filesystem::path &dataFolder,
                                                        const std::filesystem::path &shipped);

// A file of the folder whose name equals `name` without regard to ASCII case; an exact
// match wins over the others.
[[nodiscard]] std::optional<std::filesystem::path> findFileIgnoringCase(const std::filesystem::path &folder,
                                                                        std::string_view name);

} // namespace vellora
