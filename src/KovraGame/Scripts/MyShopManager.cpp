/*
 * Keeps the player's profile as integers, flags and integer lists under fixed PreferenceStore
 * keys. The plain accessors share the small read and write helpers, so saving and missing-key
 * defaults are handled in one place. The unlocked lists pass through GetStringFromInts on the way
 * out and GetIntsFromString on the way in. Coins and play count can also be changed by a delta,
 * which goes to the store directly and not through a read and a write.
 */
#include "KovraGame/Scripts/MyShopManager.h"
#include "KovraSDK/Utils/StoredFlag.h"

#include <cctype>
#include <charconv>
#include <climits>

namespace kovra {

namespace {

int ReadInt(const char* key, int defaultValue) { return PreferenceStore::GetInt(key, defaultValue); }

void WriteInt(const char* key, int value) {
    PreferenceStore::SetInt(key, value);
    PreferenceStore::Save();
}

std::vector<int> ReadList(const char* key) {
    // HasKey first: a stored empty text is an empty list, only a missing key reads as "1".
    if (!PreferenceStore::HasKey(key)) return {1};
    // Pieces that cannot be read are dropped, so a stored text without one valid number gives an
    // empty list and not the {1} of a missing key.
    return MyShopManager::GetIntsFromString(PreferenceStore::GetString(key, "1"));
}

void WriteList(const char* key, const std::vector<int>& values) {
    PreferenceStore::SetString(key, MyShopManager::GetStringFromInts(values));
    PreferenceStore::Save();
}

// The cast matters: std::isspace is undefined for negative values, which a plain char can hold for
// bytes above 127.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Stored text can be anything; keep error lines short and printable.
std::string Quoted(std::string_view piece) {
    std::string out = "'";
    for (char c : piece.substr(0, 40)) out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    // Measures the whole piece, so 40 characters are shown in full without dots and 41 are cut to
    // 40 with dots.
    if (piece.size() > 40) out += "...";
    return out + "'";
}

}  // namespace

int MyShopManager::PlayerCoin() { return ReadInt("PlayerCoin", DEFAULT_PLAYER_COIN); }
void MyShopManager::SetPlayerCoin(int value) { WriteInt("PlayerCoin", value); }
int MyShopManager::SelectedLevel() { return ReadInt("SelectedLevel", 1); }
void MyShopManager::SetSelectedLevel(int value) { WriteInt("SelectedLevel", value); }
int MyShopManager::SelectedVehcile() { return ReadInt("SelectedVehcile", 1); }
void MyShopManager::SetSelectedVehcile(int value) { WriteInt("SelectedVehcile", value); }
// The default 1 equals BUYING_TYPE_VEHCILE, so without a stored value the vehicle tab counts as
// the current one.
int MyShopManager::ShopCurrentTab() { return ReadInt("ShopCurrentTab", 1); }
void MyShopManager::SetShopCurrentTab(int value) { WriteInt("ShopCurrentTab", value); }
std::vector<int> MyShopManager::UnlockedLevels() { return ReadList("UnlockedLevels"); }
void MyShopManager::SetUnlockedLevels(const std::vector<int>& values) { WriteList("UnlockedLevels", values); }
std::vector<int> MyShopManager::UnlockedVehciles() { return ReadList("UnlockedVehciles"); }
void MyShopManager::SetUnlockedVehciles(const std::vector<int>& values) { WriteList("UnlockedVehciles", values); }
bool MyShopManager::isTrailPlay() { return StoredFlag::Get("isTrailPlay", false); }
void MyShopManager::SetIsTrailPlay(bool value) { StoredFlag::Set("isTrailPlay", value); }
int MyShopManager::TrialPlayVechile() { return ReadInt("TrialPlayVechile", 1); }
void MyShopManager::SetTrialPlayVechile(int value) { WriteInt("TrialPlayVechile", value); }
int MyShopManager::TrialPlayLevel() { return ReadInt("TrialPlayLevel", 1); }
void MyShopManager::SetTrialPlayLevel(int value) { WriteInt("TrialPlayLevel", value); }
int MyShopManager::PlayCount() { return ReadInt("PlayCount", 0); }
void MyShopManager::SetPlayCount(int value) { WriteInt("PlayCount", value); }

int MyShopManager::SaturatingAdd(int a, int b) {
    // Widened before adding, because int overflow is undefined: INT_MAX + 1 becomes 2147483648
    // here and is then cut back to INT_MAX.
    long long sum = static_cast<long long>(a) + b;
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

// Counters are added to inside the save's transaction (PreferenceStore::AddInt), never written
// back from a copy read earlier.
int MyShopManager::AddPlayerCoin(int delta) {
    PreferenceStore::AddInt("PlayerCoin", delta, DEFAULT_PLAYER_COIN);
    PreferenceStore::Save();
    // Read back from the store, so the caller gets the balance actually kept, even where the
    // addition stopped at a limit.
    return PlayerCoin();
}

int MyShopManager::IncreasePlayCount() {
    PreferenceStore::AddInt("PlayCount", 1, 0);
    PreferenceStore::Save();
    return PlayCount();
}

std::string MyShopManager::GetStringFromInts(const std::vector<int>& values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        // The separator goes before each value except the first: {1, 4} becomes "1 4" and an empty
        // vector becomes an empty text.
        if (i > 0) text += ' ';
        text += std::to_string(values[i]);
    }
    return text;
}

bool MyShopManager::Contains(const std::vector<int>& values, int value) {
    for (int v : values)
        if (v == value) return true;
    return false;
}

std::vector<int> MyShopManager::GetIntsFromString(const std::string& text) {
    std::vector<int> values;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(' ', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view piece(text.data() + pos, end - pos);
        // Steps over the space. After the last piece this is text.size() + 1, which ends the loop;
        // piece is a view into text and stays valid.
        pos = end + 1;
        if (piece.empty()) continue;

        // The usual integer conversion: surrounding white space and one leading sign allowed.
        std::string_view digits = piece;
        while (!digits.empty() && IsBlank(digits.front())) digits.remove_prefix(1);
        while (!digits.empty() && IsBlank(digits.back())) digits.remove_suffix(1);
        bool negative = false;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
            negative = digits.front() == '-';
            digits.remove_prefix(1);
        }
        // from_chars would accept its own '-' a second time; only digits may follow the sign.
        bool allDigits = !digits.empty();
        for (char c : digits) allDigits = allDigits && c >= '0' && c <= '9';
        // Holds the value without its sign in 64 bits, so that 2147483648 can be read first and
        // judged against the limit afterwards. Digits too large even for 64 bits make from_chars
        // report an error, and inRange stays false.
        long long magnitude = 0;
        bool inRange = false;
        if (allDigits) {
            auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
            // The negative side reaches one further: "-2147483648" is accepted, while "2147483648"
            // is skipped.
            long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
            inRange = ec == std::errc() && ptr == digits.data() + digits.size() && magnitude <= limit;
        }
        if (allDigits && inRange) {
            // Negated while still 64 bits wide; narrowing first would not fit the magnitude of
            // INT_MIN.
            values.push_back(static_cast<int>(negative ? -magnitude : magnitude));
            continue;
        }
        // A bad piece costs only itself: "1 x 3" logs these two lines for x and still returns {1,
        // 3}.
        Log::Error("Value in string was not an int.");
        Log::Error(allDigits ? "Integer-list piece " + Quoted(piece) + " is outside the 32-bit signed range"
                             : "Integer-list piece " + Quoted(piece) + " is not a decimal integer");
    }
    return values;
}

}  // namespace kovra
