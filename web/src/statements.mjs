// Overlay statements: the viewer hands over the few fixed statement forms of its captions and
// annotations as text. They are read by a strict parser and applied here, never evaluated, so
// that neither scenario content nor a page without 'unsafe-eval' is a problem:
//   $('#id').append("html");  $('#id').remove();  $('.class').remove();
//   $('#id').fadeTo(0, 0.5);  $('#id').attr('style','css');
//   $('#id').transform({scale: [1.000000, 1.000000], origin: ['100%', '100%']});

const STATEMENT_SELECTOR = /^[#.][A-Za-z_][\w-]*$/;
const NUMBER = /-?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/y;
const WORD = /[A-Za-z]+/y;
const PLAIN_RUN = /[^\\'"\n\r]+/y;
const SPACE = /\s*/y;
const ESCAPED = { n: '\n', r: '\r', t: '\t', b: '\b', f: '\f', v: '\v' };
/// A transform origin's component: a percentage.
export const PERCENT = /^-?\d+(\.\d+)?%$/;

/// Reads tokens of one script text; every mismatch throws a SyntaxError.
class StatementReader {
  constructor(text) {
    this.text = text;
    this.at = 0;
  }

  space() {
    SPACE.lastIndex = this.at;
    SPACE.exec(this.text);
    this.at = SPACE.lastIndex;
  }

  atEnd() {
    this.space();
    return this.at >= this.text.length;
  }

  fail(what) {
    throw new SyntaxError(`${what} at character ${this.at}`);
  }

  take(token) {
    this.space();
    if (!this.text.startsWith(token, this.at)) this.fail(`expected ${token}`);
    this.at += token.length;
  }

  match(pattern, what) {
    this.space();
    pattern.lastIndex = this.at;
    const found = pattern.exec(this.text);
    if (!found) this.fail(`expected ${what}`);
    this.at = pattern.lastIndex;
    return found[0];
  }

  number() {
    const value = Number(this.match(NUMBER, 'a number'));
    if (!Number.isFinite(value)) this.fail('a number out of range');
    return value;
  }

  // A string literal in either quote, with the escapes the viewer writes (and JavaScript's
  // escapes of punctuation such as \/); anything else is not one of its statements.
  string() {
    this.space();
    const quote = this.text[this.at];
    if (quote !== '"' && quote !== "'") this.fail('expected a string');
    ++this.at;
    let out = '';
    for (;;) {
      PLAIN_RUN.lastIndex = this.at;
      const run = PLAIN_RUN.exec(this.text);
      if (run) {
        out += run[0];
        this.at = PLAIN_RUN.lastIndex;
      }
      const c = this.text[this.at];
      if (c === quote) break;
      if (c === '"' || c === "'") {
        out += c;
        ++this.at;
        continue;
      }
      if (c !== '\\') this.fail('an unterminated string');
      const e = this.text[this.at + 1];
      const digits = e === 'x' ? 2 : e === 'u' ? 4 : 0;
      if (digits) {
        const hex = this.text.substr(this.at + 2, digits);
        if (!/^[0-9A-Fa-f]+$/.test(hex) || hex.length !== digits) this.fail('a bad escape');
        out += String.fromCharCode(parseInt(hex, 16));
        this.at += 2 + digits;
      } else if (ESCAPED[e] !== undefined) {
        out += ESCAPED[e];
        this.at += 2;
      } else if (e !== undefined && /[^\w\n\r\u2028\u2029]/.test(e)) {
        out += e;
        this.at += 2;
      } else {
        this.fail('a bad escape');
      }
    }
    ++this.at;
    return out;
  }

  // name: [a, b], both read by read.
  member(name, read) {
    this.take(name);
    this.take(':');
    this.take('[');
    const pair = [read()];
    this.take(',');
    pair.push(read());
    this.take(']');
    return pair;
  }

  statement() {
    this.take('$(');
    const selector = this.string();
    if (!STATEMENT_SELECTOR.test(selector)) this.fail('a selector other than #id or .class');
    this.take(')');
    this.take('.');
    const method = this.match(WORD, 'a method');
    this.take('(');
    let args;
    if (method === 'append') {
      args = [this.string()];
    } else if (method === 'remove') {
      args = [];
    } else if (method === 'fadeTo') {
      args = [this.number()];
      this.take(',');
      args.push(this.number());
    } else if (method === 'attr') {
      if (this.string() !== 'style') this.fail('an attribute other than style');
      this.take(',');
      args = ['style', this.string()];
    } else if (method === 'transform') {
      this.take('{');
      const scale = this.member('scale', () => this.number());
      this.take(',');
      const origin = this.member('origin', () => this.string());
      this.take('}');
      args = [{ scale, origin }];
    } else {
      this.fail(`the method ${method}`);
    }
    this.take(')');
    this.take(';');
    return { selector, method, args };
  }
}

/// The statements of script up to the first that is none of the viewer's forms, and why that
/// one is not (or null).
export function parseStatements(script) {
  const reader = new StatementReader(String(script));
  const statements = [];
  try {
    while (!reader.atEnd()) statements.push(reader.statement());
    return { statements, error: null };
  } catch (error) {
    return { statements, error };
  }
}
