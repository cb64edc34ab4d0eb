/*
 * Gives tests a scratch folder and temporary environment settings, both undone by destructors and
 * neither copyable, so that each is undone once.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so pattern holds the real name only afterwards.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        _path = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        // A test may have taken away the folder's own permissions, without which its entries
        // cannot be removed. Errors are dropped, as a destructor must not throw.
        std::filesystem::permissions(_path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return _path; }
    std::string operator/(const std::string& name) const { return (_path / name).string(); }

private:
    std::filesystem::path _path;
};

// Sets an environment variable for the scope, restoring the old value after.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value)
        : _name(std::move(name))
    {
        // Copied at once, since the setenv below may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(_name.c_str()))
            _old = old;
        setenv(_name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        // A variable that was unset is removed again, as set but empty is a different state.
        if (_old)
            setenv(_name.c_str(), _old->c_str(), 1);
        else
            unsetenv(_name.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string _name;
    std::optional<std::string> _old;
};
