#pragma once
// The error table's wording in the program's UI language: each template translated, its values
// filled with direction isolates where the sentence needs them, sizes in the language's format.
namespace errors {

// Call once at the program's start, before the threads that show errors run.
void use_ui_language();

}  // namespace errors
