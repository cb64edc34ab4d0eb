#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// The feed store's object model: the two entities, their attributes and the
// SQLite layout that keeps them. The agent and the feed shelf open the store
// through this one model, so both read and write the same file alike.
class ManagedObjectModel {
public:
    // Written to the file's header (`PRAGMA user_version`); a file of a
    // higher format is left alone.
    static constexpr std::int32_t version = 3;
    // Marks a file as a feed store (`PRAGMA application_id`, "RSSd").
    static constexpr std::int32_t applicationID = 0x52535364;

    // Statements that lay out an empty file, run in one transaction.
    std::span<const char* const> schemaStatements() const;
    // Statements that bring a file of format `fromVersion` to the next
    // format; none for a format that cannot be brought.
    std::span<const char* const> migrationStatements(std::int32_t fromVersion) const;
};
