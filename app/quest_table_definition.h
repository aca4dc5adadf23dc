#pragma once

#include <string>

// The table Quest as the project's sample definition describes it, for tests and benchmarks:
// questlist itself never creates the table.
namespace questlist {

// Creates the table Quest in `directory` from the field list `fieldsFile`, one
// "NAME:TYPE[:SIZE]" line per field (TYPE "String" with a size, else an integer).
// Throws std::runtime_error when the list cannot be read, and what the engine throws.
void CreateQuestTable(const std::string& directory, const std::string& fieldsFile);

}  // namespace questlist
