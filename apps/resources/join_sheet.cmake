# Writes OUTPUT as the theme's variable block VARIABLES followed by RULES.
file(READ "${VARIABLES}" variables)
file(READ "${RULES}" rules)
file(WRITE "${OUTPUT}" "${variables}${rules}")
