// Validates one GLB file with the Khronos glTF validator and prints the
// numbers of errors and warnings, then every error message.
const fs = require('fs');
const validator = require('gltf-validator');
const bytes = new Uint8Array(fs.readFileSync(process.argv[2]));
validator.validateBytes(bytes, {maxIssues: 100}).then((report) => {
  console.log('errors ' + report.issues.numErrors + ' warnings ' + report.issues.numWarnings);
  for (const m of report.issues.messages) if (m.severity === 0) console.log(m.code + ' ' + m.pointer + ' ' + m.message);
}, (error) => {
  console.log('failed ' + error);
  process.exit(2);
});
