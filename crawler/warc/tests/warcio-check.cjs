// The reference reader of the archive tests: warcio (npm), not our writer's code.
//
//   node warcio-check.cjs records FILE...   one line per record, tab-separated:
//       file (as given) offset type target-uri status block payload truncated record-id
//       concurrent-to content-type payload-digest block-digest content-encoding
//     block / payload: "ok" when the digest read back matches the one the record
//     states, "bad" when not, "-" when the record states none. A file that cannot be
//     read to its end adds a line "error FILE message".
//   node warcio-check.cjs index CDXJ...    for each index, "index CDXJ", then one line
//     per line of the index: "ok", or "bad LINE: why" (the record at its offset read
//     alone), then "same" when warcio's own CDXJ indexer gives exactly these lines, in
//     this order, for the files they name (truncated responses left out), else
//     "differs" and the lines of each side.
'use strict';
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');
const { WARCParser, AsyncIterReader, StatusAndHeadersParser, CDXIndexer } = require('warcio');

function base32(bytes) {
    const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
    let bits = 0, value = 0, out = '';
    for (const byte of bytes) {
        value = (value << 8) | byte;
        bits += 8;
        while (bits >= 5) {
            out += alphabet[(value >>> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    if (bits > 0)
        out += alphabet[(value << (5 - bits)) & 31];
    return out;
}

function sha1(bytes) {
    return 'sha1:' + base32(crypto.createHash('sha1').update(bytes).digest());
}

function verdict(stated, actual) {
    return stated ? (stated === actual ? 'ok' : 'bad') : '-';
}

// The HTTP head and payload of a request or response block: the payload with its
// chunked framing taken off, its content coding kept.
async function httpParts(block) {
    const reader = new AsyncIterReader([block], null);
    const head = await new StatusAndHeadersParser().parse(reader, { headersClass: Headers });
    const rest = await reader.readFully();
    const chunked = head && (head.headers.get('Transfer-Encoding') || '').toLowerCase().split(',').pop().trim() === 'chunked';
    const payload = chunked ? await new AsyncIterReader([rest], null, true).readFully() : rest;
    return { head, payload };
}

async function describe(record, offset, file) {
    const block = await record.readFully();
    const type = record.warcType;
    let status = '-', payloadVerdict = '-', encoding = '-';
    if (type === 'request' || type === 'response') {
        const { head, payload } = await httpParts(block);
        if (type === 'response' && head) {
            status = String(head.statusCode);
            encoding = head.headers.get('Content-Encoding') || '-';
        }
        payloadVerdict = verdict(record.warcPayloadDigest, sha1(payload));
    }
    return [file, offset, type, record.warcTargetURI || '-', status,
            verdict(record.warcBlockDigest, sha1(block)), payloadVerdict,
            record.warcHeader('WARC-Truncated') || '-', record.warcHeader('WARC-Record-ID'),
            (record.warcConcurrentTo || []).join(',') || '-', record.warcContentType || '-',
            record.warcPayloadDigest || '-', record.warcBlockDigest || '-', encoding].join('\t');
}

async function records(files) {
    for (const file of files) {
        try {
            const parser = new WARCParser(fs.createReadStream(file), { parseHttp: false });
            for await (const record of parser)
                console.log(await describe(record, parser.offset, file));
        } catch (e) {
            console.log(['error', file, String(e.message || e).replace(/\s+/g, ' ')].join('\t'));
        }
    }
}

async function readAt(file, offset, length) {
    const handle = await fs.promises.open(file, 'r');
    try {
        const bytes = Buffer.alloc(length);
        const { bytesRead } = await handle.read(bytes, 0, length, offset);
        return bytes.subarray(0, bytesRead);
    } finally {
        await handle.close();
    }
}

async function checkLine(folder, line) {
    const match = /^(\S+) (\d{14}) (\{.*\})$/.exec(line);
    if (!match)
        return 'not a CDXJ line';
    const fields = JSON.parse(match[3]);
    const bytes = await readAt(path.join(folder, fields.filename), Number(fields.offset), Number(fields.length));
    const parsed = [];
    for await (const record of new WARCParser([bytes]))
        parsed.push({ record, block: await record.readFully() });
    if (parsed.length !== 1)
        return `${parsed.length} records at the offset`;
    const { record } = parsed[0];
    if (record.warcType !== 'response')
        return `a ${record.warcType} record at the offset`;
    if (record.warcTargetURI !== fields.url)
        return `the record is of ${record.warcTargetURI}`;
    if (record.warcPayloadDigest !== 'sha1:' + fields.digest)
        return `the record's digest is ${record.warcPayloadDigest}`;
    if (String(record.httpHeaders.statusCode) !== fields.status)
        return `the record's status is ${record.httpHeaders.statusCode}`;
    if (record.warcDate.replace(/[-:T]/g, '').slice(0, 14) !== match[2])
        return `the record's date is ${record.warcDate}`;
    return '';
}

// warcio's own index of the files, without the truncated responses.
async function warcioIndex(folder, files) {
    const truncated = new Set();
    for (const file of files) {
        const parser = new WARCParser(fs.createReadStream(path.join(folder, file)));
        for await (const record of parser)
            if (record.warcHeader('WARC-Truncated'))
                truncated.add(`${file} ${parser.offset}`);
    }
    const lines = [];
    const indexer = new CDXIndexer({ format: 'cdxj' });
    const sources = files.map(file => ({ filename: file, reader: fs.createReadStream(path.join(folder, file)) }));
    for await (const entry of indexer.iterIndex(sources))
        if (!truncated.has(`${entry.filename} ${entry.offset}`))
            lines.push(indexer.serialize(entry).trimEnd());
    return lines.sort();
}

async function index(cdxj) {
    console.log('index\t' + cdxj);
    const folder = path.dirname(cdxj);
    const ours = fs.readFileSync(cdxj, 'utf8').split('\n').filter(line => line.length > 0);
    const files = new Set();
    for (const line of ours) {
        let why;
        try {
            why = await checkLine(folder, line);
            files.add(JSON.parse(line.slice(line.indexOf('{'))).filename);
        } catch (e) {
            why = String(e.message || e);
        }
        console.log(why ? `bad ${line}: ${why}` : 'ok');
    }
    const theirs = await warcioIndex(folder, [...files].sort());
    const sortedOurs = [...ours].sort();
    if (JSON.stringify(theirs) === JSON.stringify(sortedOurs) && JSON.stringify(sortedOurs) === JSON.stringify(ours)) {
        console.log('same');
    } else {
        console.log('differs');
        for (const line of ours)
            console.log('ours\t' + line);
        for (const line of theirs)
            console.log('warcio\t' + line);
    }
}

const [command, ...args] = process.argv.slice(2);
async function indexes(files) {
    for (const file of files)
        await index(file);
}

(command === 'records' ? records(args) : indexes(args)).catch(e => {
    console.log('error\t' + String(e.stack || e));
    process.exitCode = 1;
});
