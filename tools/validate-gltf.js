// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the Khronos glTF validator (the npm package gltf-validator, which
// tools/install-deps.sh installs into a cache) on each .glb or .gltf file
// named, with the pictures and buffers it names read from beside it, and
// prints every message. Fails (exit 1) when any file has an error or a
// warning, or cannot be read; infos and hints are printed and pass.
//
//   node tools/validate-gltf.js VALIDATOR-FOLDER FILE...
'use strict';
const fs = require('fs');
const path = require('path');

const [validatorFolder, ...files] = process.argv.slice(2);
if (!validatorFolder || files.length === 0) {
  console.error('usage: validate-gltf.js VALIDATOR-FOLDER FILE...');
  process.exit(2);
}
const validator = require(path.resolve(validatorFolder));
const severities = ['error', 'warning', 'info', 'hint'];

async function validate(file) {
  const folder = path.dirname(file);
  const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
    uri: path.basename(file),
    maxIssues: 100,
    // A relative URI, percent-decoded, beside the file; anything else
    // (another folder above, a scheme) is not read.
    externalResourceFunction: (uri) => new Promise((resolve, reject) => {
      const name = decodeURIComponent(uri);
      if (name.includes('/') || name.includes('\\') || /^[a-z][a-z0-9+.-]*:/i.test(name)) {
        reject(new Error(`not a file beside ${file}: ${uri}`));
        return;
      }
      fs.readFile(path.join(folder, name), (error, data) => (error ? reject(error) : resolve(new Uint8Array(data))));
    }),
  });
  const issues = report.issues;
  for (const m of issues.messages) {
    console.log(`${file}: ${severities[m.severity] || m.severity}: ${m.code}: ${m.message}` +
                (m.pointer ? ` (${m.pointer})` : ''));
  }
  console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
              `${issues.numInfos} infos, ${issues.numHints} hints`);
  return issues.numErrors === 0 && issues.numWarnings === 0;
}

(async () => {
  let passed = true;
  for (const file of files) {
    try {
      if (!(await validate(file))) passed = false;
    } catch (error) {
      console.log(`${file}: cannot be validated: ${error.message || error}`);
      passed = false;
    }
  }
  process.exit(passed ? 0 : 1);
})();
