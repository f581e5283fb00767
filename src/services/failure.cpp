/*
 * Turns a refusal into error 5 through raise_error, which never returns.
 */
#include "services/failure.h"

void refuse() { raise_error(error::illegal_function_call); }
