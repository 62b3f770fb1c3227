# Writes OUTPUT as the theme's variable block VARIABLES, the shared size
# placeholders SIZES (which close the block) and the shared RULES.
file(READ "${VARIABLES}" variables)
file(READ "${SIZES}" sizes)
file(READ "${RULES}" rules)
file(WRITE "${OUTPUT}" "${variables}${sizes}${rules}")
