// The levels and vehicles the level scene offers, read from content as plain values (number,
// name, price, template path) without starting the engine: for `kovra balance` and the
// thumbnail renderer. Any thread.
#pragma once

#include <string>
#include <vector>

namespace kovra {

struct CatalogItem {
    int no = 0;
    std::string name;
    int coins = 0;     // price
    std::string path;  // content path of the template
};

struct ContentCatalog {
    std::vector<CatalogItem> levels, vehicles;
};

// False with `error` when the level scene or a listed template cannot be read.
bool ReadContentCatalog(const std::string& contentFolder, ContentCatalog& out, std::string& error);

// Empty when the content offers level `level` and vehicle `vehicle`; otherwise what is wrong, for
// the player ("there is no level 7: the levels are 1 to 6").
std::string CheckPair(const std::string& contentFolder, int level, int vehicle);

}  // namespace kovra
