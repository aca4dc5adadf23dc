#pragma once

#include "components/kura_params.h"
#include "engine/sql/query_statement.h"

namespace kura {

// The value a statement's placeholder takes from a parameter: its engine type by the type
// mapping, its value in that type's encoding. A text that is not fixed-width loses its
// trailing blanks and is null when that leaves it empty; one longer than 512 bytes goes as
// a Memo. A data type without an engine type raises "No parameter type for parameter
// '%s'", a value the type cannot take "Type mismatch for field '%s'".
TParameterValue EngineParameterValue(const TKuraParam& param);

}  // namespace kura
