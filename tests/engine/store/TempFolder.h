/*
 * Gives tests real files on disk to work with. The constructor makes the folder and keeps its
 * path, File turns a bare name into a path inside it, and the static helpers take such full paths.
 * The destructor deletes the tree depth first, because rmdir refuses a folder that still has
 * entries.
 */
#pragma once
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// A fresh folder per test, removed with everything in it afterwards.
struct TempFolder {
    std::string path;

    TempFolder() {
        std::string pattern = ::testing::TempDir() + "prefs-XXXXXX";
        // mkdtemp replaces the X's in place; if it fails, path stays empty, and RemoveTree returns
        // at once on an empty path.
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~TempFolder() { RemoveTree(path); }

    std::string File(const std::string& name) const { return path + "/" + name; }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(path.c_str())) {
            while (dirent* e = ::readdir(d)) {
                std::string n = e->d_name;
                if (n != "." && n != "..") names.push_back(n);
            }
            ::closedir(d);
        }
        return names;
    }

    static void Write(const std::string& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }
    static std::string Read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static bool Exists(const std::string& file) {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0;
    }

private:
    static void RemoveTree(const std::string& p) {
        if (p.empty()) return;
        if (DIR* d = ::opendir(p.c_str())) {
            while (dirent* e = ::readdir(d)) {
                std::string n = e->d_name;
                if (n == "." || n == "..") continue;
                const std::string child = p + "/" + n;
                struct stat st {};
                // lstat sees a symbolic link as itself, so a link to a folder is unlinked and
                // nothing outside the tree is deleted.
                if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) RemoveTree(child);
                else ::unlink(child.c_str());
            }
            ::closedir(d);
        }
        ::rmdir(p.c_str());
    }
};
