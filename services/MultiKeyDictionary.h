#pragma once
#include <unordered_map>

// A dictionary of dictionaries: operator[] adds an empty inner dictionary for
// a missing outer key; ContainsKey(k1, k2) looks without adding.
template <class T1, class T2, class T3>
class MultiKeyDictionary : public std::unordered_map<T1, std::unordered_map<T2, T3>> {
public:
    using Inner = std::unordered_map<T2, T3>;
    using std::unordered_map<T1, Inner>::unordered_map;

    bool ContainsKey(const T1& key1, const T2& key2) const {
        auto it = this->find(key1);
        return it != this->end() && it->second.find(key2) != it->second.end();
    }
};
