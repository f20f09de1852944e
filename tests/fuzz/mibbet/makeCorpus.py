#!/usr/bin/env python3
# Seeds of fuzz_mibbet_pool: pool replies in GBK (a sound one, an empty one, one with text after
# its last record, one whose fields are no numbers). Run from tests/fuzz.
import os

F, R = '\u0413', '\u0395'
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'corpus', 'fuzz_mibbet_pool')


def record(*fields):
    return ''.join(f + F for f in fields) + R


seeds = {
    'three': record('600000', '1', '20261215', '12.34') + record('000002', '2', '20261201', '-3.26') +
             record('600519', '1', '20261130', '0.05'),
    'empty': '',
    'tail': record('600000', '1', '20261215', '12.34') + '300001' + F + '9',
    'bad_numbers': record('abc', 'x', 'y', 'z') + F + R,
}
os.makedirs(OUT, exist_ok=True)
for name, text in seeds.items():
    with open(os.path.join(OUT, name), 'wb') as f:
        f.write(text.encode('gbk'))
